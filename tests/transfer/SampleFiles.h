// A question file written by hand: a header and one question of every type the reader infers
// (true/false, single choice of five with an explanation, multiple choice, fill-in, knowledge),
// in the forms people type: "、" and full-width labels, lower-case letters, "正确答案：".
#pragma once

#include <QString>

inline QString SampleQuestionFile() {
    return u"试卷名：手写的样例\r\n"
           "这是文件的头部\r\n"
           "\r\n"
           "1、地球是圆的。[判断题]\r\n"
           "A、正确\r\n"
           "B、错误\r\n"
           "答案：A\r\n"
           "\r\n"
           "２．中国的首都是：\r\n"
           "Ａ．上海\r\n"
           "Ｂ．北京\r\n"
           "Ｃ．广州\r\n"
           "Ｄ．深圳\r\n"
           "Ｅ．重庆\r\n"
           "正确答案：b\r\n"
           "附加解答:北京是首都。\r\n"
           "\r\n"
           "3. 下列哪些是水果？\r\n"
           "a. 苹果\r\n"
           "b. 白菜\r\n"
           "c. 香蕉\r\n"
           "d. 土豆\r\n"
           "答案：A,C\r\n"
           "\r\n"
           "⒋　一加一等于几？\r\n"
           "答案：2\r\n"
           "\r\n"
           "5、牛顿第一定律又称惯性定律。\r\n"_qs;
}
