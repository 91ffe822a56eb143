// The result codes the server's functions answer in their 结果 column, named once for every
// caller of the program. The server names the same codes in zv_result_codes()
// (remote_results.sql); tests/data/result_codes.tsv holds them for the tests of both sides.
// A code is the value the server sends, so each set is a plain enum inside its call's namespace:
// `code == RemoteResults::LoginResult::FirstLogin` compares with the int a row holds.
#pragma once

namespace RemoteResults {

// zv_login: the check of an id, recorded before anything is compared.
namespace LoginCheck {
enum Code : int {
    Recorded = 0,  // 票据 is the ticket whose outcome zv_login_result answers
    Wait = 3,      // not recorded: earlier failures from this address make the id wait 等待秒
};
}

// zv_login_result: the outcome of a login ticket.
namespace LoginResult {
enum Code : int {
    Refused = 0,        // no such user or a wrong password
    FirstLogin = 1,     // right; the account's first login
    LaterLogin = 2,     // right
    Wait = 3,           // other checks of the id recorded meanwhile make this one wait 等待秒
    TicketRefused = 5,  // unknown, used, too old, or its check is not committed yet
};
}

// zv_change_password: the check of the old password (an administrator's change is done at once).
namespace PasswordCheck {
enum Code : int {
    NoSuchAccount = 0,  // an administrator's change: no such account
    Changed = 2,        // an administrator's change: done
    Wait = 3,           // not recorded: the id waits 等待秒
    Busy = 4,           // the account's row is being changed: nothing recorded, try again
    Recorded = 5,       // 票据 is the ticket whose outcome zv_change_password_result answers
};
}

// zv_change_password_result: the outcome of a password change ticket.
namespace PasswordResult {
enum Code : int {
    WrongOldPassword = 1,
    Changed = 2,
    Wait = 3,           // other checks of the id recorded meanwhile make this one wait 等待秒
    Busy = 4,           // the account's row is being changed: the ticket stays good, try again
    TicketRefused = 5,  // unknown, used, too old, or its check is not committed yet
};
}

// zv_exam_check: the check of an examinee's password, recorded before anything is compared.
namespace ExamCheck {
enum Code : int {
    Recorded = 0,  // 票据 is the ticket for zv_exam_identity or zv_exam_signin
    Wait = 3,      // not recorded: earlier failures make the examinee wait 等待秒数
};
}

// zv_exam_identity and zv_exam_signin: the claim of the check's ticket, then the sign-in's own
// checks in this order (identity, category, validity).
namespace ExamSignIn {
enum Code : int {
    WrongPassword = 0,       // a wrong password or no such examinee
    Done = 1,                // right (signed in)
    Expired = 4,             // the category or the examinee has expired
    IdentityIncomplete = 6,  // name, department or telephone would stay too short
    Wait = 7,                // other checks of the examinee recorded meanwhile make this one wait
    TicketRefused = 8,       // unknown, used, too old, or its check is not committed yet
    NoCategory = 9,          // the category's row is gone
};
}

// zv_exam_answer: whether the answer was stored.
namespace ExamAnswer {
enum Code : int {
    HandedIn = 0,    // refused: the exam was handed in before
    Stored = 1,      //
    TimeUsedUp = 2,  // refused: the time is used up, and the exam has been handed in now
};
}

// zv_exam_examinee_add.
namespace ExamineeAdd {
enum Code : int {
    AlreadyThere = 0,  // the category already holds that id
    Added = 1,
};
}

}  // namespace RemoteResults
