-- The result codes the server's functions answer in their 结果 column, each with its name: the
-- one table of (call, name, value) that the program's enums in src/core/RemoteResults.h carry
-- too. The tests hold both sides to tests/data/result_codes.tsv, the server's by driving each
-- function to each of its answers. Not callable by pvn: the functions document their own codes.
CREATE FUNCTION public.zv_result_codes() RETURNS TABLE (call text, name text, value integer)
LANGUAGE sql IMMUTABLE AS $$
  VALUES
    ('zv_login', 'recorded', 0), ('zv_login', 'wait', 3),
    ('zv_login_result', 'refused', 0), ('zv_login_result', 'first_login', 1),
    ('zv_login_result', 'later_login', 2), ('zv_login_result', 'wait', 3),
    ('zv_login_result', 'ticket_refused', 5),
    ('zv_change_password', 'no_such_account', 0), ('zv_change_password', 'changed', 2),
    ('zv_change_password', 'wait', 3), ('zv_change_password', 'busy', 4),
    ('zv_change_password', 'recorded', 5),
    ('zv_change_password_result', 'wrong_old_password', 1), ('zv_change_password_result', 'changed', 2),
    ('zv_change_password_result', 'wait', 3), ('zv_change_password_result', 'busy', 4),
    ('zv_change_password_result', 'ticket_refused', 5),
    ('zv_exam_check', 'recorded', 0), ('zv_exam_check', 'wait', 3),
    ('zv_exam_signin', 'wrong_password', 0), ('zv_exam_signin', 'done', 1), ('zv_exam_signin', 'expired', 4),
    ('zv_exam_signin', 'identity_incomplete', 6), ('zv_exam_signin', 'wait', 7),
    ('zv_exam_signin', 'ticket_refused', 8), ('zv_exam_signin', 'no_category', 9),
    ('zv_exam_answer', 'handed_in', 0), ('zv_exam_answer', 'stored', 1), ('zv_exam_answer', 'time_used_up', 2),
    ('zv_exam_examinee_add', 'already_there', 0), ('zv_exam_examinee_add', 'added', 1)
$$;
REVOKE ALL ON FUNCTION public.zv_result_codes() FROM PUBLIC;
