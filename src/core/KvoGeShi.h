// Question types: their codes, default scores and default answer times.
#pragma once

#include <array>

namespace KvoGeShi {

enum QuestionType : int {
    Knowledge = 0,
    TrueFalse = 1,
    SingleOfFive = 2,
    SingleOfFour = 3,
    SingleOfFivePicture = 4,
    SingleOfFourPicture = 5,
    SingleOfFivePictureStudy = 6,
    SingleOfFourPictureStudy = 7,
    MultipleOfFive = 8,
    MultipleOfFour = 9,
    MultipleOfFivePicture = 10,
    MultipleOfFourPicture = 11,
    MultipleOfFivePictureStudy = 12,
    MultipleOfFourPictureStudy = 13,
    FillIn = 14,
    WorkedProblem = 15,
};

// The single-choice family (2 to 7) and the multiple-choice family (8 to 13).
inline bool IsSingleChoice(int type) { return type >= SingleOfFive && type <= SingleOfFourPictureStudy; }
inline bool IsMultipleChoice(int type) { return type >= MultipleOfFive && type <= MultipleOfFourPictureStudy; }

// The default 得分数 of each type code 0 to 15, filled by LoadDefaultScores.
extern std::array<float, 16> DefaultScores;

// Fills DefaultScores: 0.5 for type 0, 1 for 1-7, 2 for 8-14, 5 for 15. Always true.
bool LoadDefaultScores();
// 120 for type 0, 60 for 1-7, 180 for 15, 90 for every other value.
int GetDefaultSeconds(int type);

}  // namespace KvoGeShi
