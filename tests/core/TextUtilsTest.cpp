#include "core/KvoJiaMiStr.h"
#include "core/KvoTextRTF.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char16_t* in;
    const char16_t* out;
};

QString q(const char16_t* s) { return QString::fromUtf16(s); }

void expectAll(QString (*f)(const QString&), std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(f(q(c.in)), q(c.out)) << "input: [" << q(c.in).toStdString() << "]";
}

TEST(TextUtils, SanitizeIdentifierKeepsLettersDigitsAndWideCharacters) {
    expectAll(KvoJiaMiStr::SanitizeIdentifier,
              {
                  {u" ab-c'1\u3000中文 ", u"abc1中文"},
                  {u"ab_c-d", u"abcd"},
                  {u"ｘ１", u"ｘ１"},  // full-width forms are above code 256
                  {u"   ", u""},
                  {u"\u3000''", u""},
                  {u"\tabc", u""},  // blank: begins with a control character
                  {u"", u""},
                  {u"a\tb", u"ab"},  // a tab inside is dropped with the other characters
                  {u"Zhang.San@x%y\"z", u"ZhangSanxyz"},
                  {u"\u00E9\u0100\u0101", u"\u0101"},  // 233 and 256 dropped, 257 kept
                  {u" '\u3000", u""},                  // nothing left after the removals
              });
}

// Characters are counted and cut as the server counts them: a character outside the basic
// plane is one character, and a cut never leaves half of it.
TEST(TextUtils, CharacterCountAndLeftCharactersCountCodePoints) {
    const struct {
        const char16_t* text;
        qsizetype count;
        qsizetype n;
        const char16_t* left;
    } cases[] = {
        {u"", 0, 2, u""},
        {u"王", 1, 2, u"王"},
        {u"\U00020000", 1, 2, u"\U00020000"},            // one character, two UTF-16 units
        {u"\U00020000\U00020001", 2, 1, u"\U00020000"},  // the cut keeps the pair whole
        {u"a\U00020000b", 3, 2, u"a\U00020000"},
        {u"1234567", 7, 6, u"123456"},
        {u"\xD840", 1, 1, u"\xD840"},  // a lone high surrogate counts once
        {u"\U0001F600\U0001F600\U0001F600", 3, 20, u"\U0001F600\U0001F600\U0001F600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(q(c.text).toStdString());
        EXPECT_EQ(KvoJiaMiStr::CharacterCount(q(c.text)), c.count);
        EXPECT_EQ(KvoJiaMiStr::LeftCharacters(q(c.text), c.n), q(c.left));
    }
}

TEST(TextUtils, NormalizeAnswerTextRemovesSeparatorsAndNarrowsDigitsAndSigns) {
    expectAll(KvoJiaMiStr::NormalizeAnswerText, {
                                                    {u"１２，３", u"123"},
                                                    {u"Ａ, Ｂ", u"ＡＢ"},  // full-width letters stay
                                                    {u"A B", u"AB"},
                                                    {u"\tA", u""},
                                                    {u"", u""},
                                                    {u"a\u3000b,c'd\te", u"abcde"},
                                                    {u"\u2015５\uFF0B３\u00B7２\uFF0E０", u"-5+3.2.0"},
                                                    {u"０１２３４５６７８９", u"0123456789"},
                                                    {u"abC", u"abC"},    // letter case is kept
                                                    {u"x\ny", u"x\ny"},  // line breaks inside are not removed
                                                    {u" ", u""},
                                                });
}

TEST(TextUtils, ParseLeadingNumberReadsTheNumberAtTheStart) {
    expectAll(KvoJiaMiStr::ParseLeadingNumber,
              {
                  {u"12.5分", u"12.5"},    {u" 90秒", u"90"},
                  {u"3e2", u"300"},        {u"3E2", u"300"},
                  {u"-7", u"-7"},          {u"+5", u"5"},
                  {u"5分钟", u"5"},        {u"abc", u""},
                  {u"分12", u""},          {u"", u"0"},
                  {u"  ", u"0"},           {u"\t5", u"0"},
                  {u"1.2.3", u"0"},        {u"-", u"0"},
                  {u"e5", u"0"},           {u"12e分", u"0"},  // the cut lead "12e" is no number
                  {u"0.50", u"0.5"},       {u".5", u"0.5"},
                  {u"7.", u"7"},           {u"-0", u"0"},
                  {u"007", u"7"},          {u"1e15", u"1000000000000000"},
                  {u"1e-7", u"0.0000001"}, {u"123456789012345678", u"123456789012346000"},  // 15 significant digits
                  {u"1e999", u"0"},                                                         // out of range
                  {u"12 34", u"12"},
              });
}

TEST(TextUtils, StripWhitespaceRemovesEveryBlankCharacter) {
    expectAll(KvoTextRTF::StripWhitespace, {
                                               {u" \r\n\t\u3000", u""},
                                               {u"a b", u"ab"},
                                               {u"\t第一行\r\n第\u3000二 行 ", u"第一行第二行"},
                                               {u"", u""},
                                               {u"a\u00A0b", u"a\u00A0b"},  // no-break space is not one of them
                                           });
}

}  // namespace
