// Helpers shared by the layout tests: every value of a QuestionLayout by name, and the
// combinations of family, level and picture flag.
#pragma once

#include "layout/KvoSetWeiZhi.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace LayoutTest {

using namespace KvoSetWeiZhi;

// ChoiceNames[k] names index k of ChoiceBoxes, ChoiceLabels and TickLabels, so the key
// "ChoiceBoxes[A]" is element 0; the loop in Values reads exactly these five names.
inline const char* const ChoiceNames[5] = {"A", "B", "C", "D", "E"};

// Each of the five listed families returns from the switch; only a value outside them reaches the
// "?" fallback.
inline std::string FamilyName(LayoutFamily f) {
    switch (f) {
    case LayoutFamily::StackedChoices: return "StackedChoices";
    case LayoutFamily::GridChoices: return "GridChoices";
    case LayoutFamily::PictureFiveChoices: return "PictureFiveChoices";
    case LayoutFamily::PictureFourChoices: return "PictureFourChoices";
    case LayoutFamily::TextOnly: return "TextOnly";
    }
    return "?";
}

// Builds a label for failure messages with the level printed as its underlying int, e.g.
// GridChoices, level 2, no picture gives "GridChoices level 2 without picture".
inline std::string Where(LayoutFamily f, LayoutLevel level, bool hasPicture) {
    return FamilyName(f) + " level " + std::to_string(static_cast<int>(level)) +
           (hasPicture ? " with picture" : " without picture");
}

// True for the two picture families and false for every other family.
inline bool IsPictureFamily(LayoutFamily f) {
    return f == LayoutFamily::PictureFiveChoices || f == LayoutFamily::PictureFourChoices;
}

// Every value of the record, bools as 0/1, named "Member.Field" or "Member[X].Field".
inline std::map<std::string, std::int64_t> Values(const QuestionLayout& l) {
    // The map is ordered by name, so anything that walks it, as Differences does, sees fields in
    // alphabetical order rather than record order.
    std::map<std::string, std::int64_t> v;
    auto bounds = [&](const std::string& n, const Bounds& b) {
        v[n + ".Top"] = b.Top;
        v[n + ".Left"] = b.Left;
        v[n + ".Width"] = b.Width;
        v[n + ".Height"] = b.Height;
    };
    // control reuses bounds by rebuilding a Bounds from its four edges in the order Top, Left,
    // Width, Height, then adds Visible; picture does the same through control, so one picture
    // yields nine keys.
    auto control = [&](const std::string& n, const ControlPlacement& c) {
        bounds(n, {c.Top, c.Left, c.Width, c.Height});
        v[n + ".Visible"] = c.Visible;
    };
    auto picture = [&](const std::string& n, const PicturePlacement& p) {
        control(n, {p.Top, p.Left, p.Width, p.Height, p.Visible});
        v[n + ".LargeTop"] = p.LargeTop;
        v[n + ".LargeLeft"] = p.LargeLeft;
        v[n + ".LargeWidth"] = p.LargeWidth;
        v[n + ".LargeHeight"] = p.LargeHeight;
    };
    auto line = [&](const std::string& n, const LinePlacement& p) {
        v[n + ".X1"] = p.X1;
        v[n + ".X2"] = p.X2;
        v[n + ".Y1"] = p.Y1;
        v[n + ".Y2"] = p.Y2;
    };
    bounds("OkErrorAnimation", l.OkErrorAnimation);
    control("QuestionBox", l.QuestionBox);
    control("SolutionBox", l.SolutionBox);
    picture("QuestionPicture", l.QuestionPicture);
    picture("AnswerPicture", l.AnswerPicture);
    bounds("SolutionFrame", l.SolutionFrame);
    bounds("AnswerFrame", l.AnswerFrame);
    control("NumberButton", l.NumberButton);
    // Covers indices 0 to 4 of each of the three arrays, giving keys such as "TickLabels[E].Top".
    for (int k = 0; k < 5; ++k) {
        const std::string x = std::string("[") + ChoiceNames[k] + "]";
        control("ChoiceBoxes" + x, l.ChoiceBoxes[k]);
        control("ChoiceLabels" + x, l.ChoiceLabels[k]);
        bounds("TickLabels" + x, l.TickLabels[k]);
    }
    // The nested label, row and box records have no helper lambda, so each of their fields is
    // copied by hand under its own key.
    const auto& s = l.StatusLabels;
    v["StatusLabels.CountsTop"] = s.CountsTop;
    v["StatusLabels.CorrectLeft"] = s.CorrectLeft;
    v["StatusLabels.SlashLeft"] = s.SlashLeft;
    v["StatusLabels.AnsweredLeft"] = s.AnsweredLeft;
    v["StatusLabels.ScoreTop"] = s.ScoreTop;
    v["StatusLabels.ScoreCaptionLeft"] = s.ScoreCaptionLeft;
    v["StatusLabels.ScoreLeft"] = s.ScoreLeft;
    v["StatusLabels.PointsLeft"] = s.PointsLeft;
    v["NameLabels.CategoryTop"] = l.NameLabels.CategoryTop;
    v["NameLabels.CategoryLeft"] = l.NameLabels.CategoryLeft;
    v["NameLabels.TypeTop"] = l.NameLabels.TypeTop;
    v["NameLabels.TypeLeft"] = l.NameLabels.TypeLeft;
    line("LineA", l.LineA);
    line("LineB", l.LineB);
    v["NavigationRow.Top"] = l.NavigationRow.Top;
    v["NavigationRow.FirstLeft"] = l.NavigationRow.FirstLeft;
    v["NavigationRow.PreviousLeft"] = l.NavigationRow.PreviousLeft;
    v["NavigationRow.NextLeft"] = l.NavigationRow.NextLeft;
    v["NavigationRow.LastLeft"] = l.NavigationRow.LastLeft;
    v["PositionBox.BoxTop"] = l.PositionBox.BoxTop;
    v["PositionBox.BoxLeft"] = l.PositionBox.BoxLeft;
    v["PositionBox.CountTop"] = l.PositionBox.CountTop;
    v["PositionBox.CountLeft"] = l.PositionBox.CountLeft;
    return v;
}

// The names whose values differ between two records, with both values.
struct Difference {
    std::string Name;
    std::int64_t Before;
    std::int64_t After;
};

// Both maps come from Values, so they hold the same key set and vb.at never throws; the result is
// in name order and is empty when every value matches.
inline std::vector<Difference> Differences(const QuestionLayout& a, const QuestionLayout& b) {
    const auto va = Values(a);
    const auto vb = Values(b);
    std::vector<Difference> d;
    for (const auto& [name, value] : va)
        if (vb.at(name) != value) d.push_back({name, value, vb.at(name)});
    return d;
}

// A record with every number set to an odd value no table holds and every Visible set.
inline QuestionLayout Sentinel() {
    // Starting from this record, a routine that writes a field changes it away from -7777, or a
    // Visible away from true. Differences against Sentinel() then lists every field that was
    // written, unless a field was written with that same value.
    constexpr std::int32_t x = -7777;
    QuestionLayout l;
    const Bounds b{x, x, x, x};
    const ControlPlacement c{x, x, x, x, true};
    const PicturePlacement p{x, x, x, x, true, x, x, x, x};
    const LinePlacement line{x, x, x, x};
    l.OkErrorAnimation = b;
    l.QuestionBox = c;
    l.ChoiceBoxes.fill(c);
    l.SolutionBox = c;
    l.QuestionPicture = p;
    l.AnswerPicture = p;
    l.SolutionFrame = b;
    l.AnswerFrame = b;
    l.NumberButton = c;
    l.ChoiceLabels.fill(c);
    l.TickLabels.fill(b);
    l.StatusLabels = {x, x, x, x, x, x, x, x};
    l.NameLabels = {x, x, x, x};
    l.LineA = line;
    l.LineB = line;
    l.NavigationRow = {x, x, x, x, x};
    l.PositionBox = {x, x, x, x};
    return l;
}

struct Combination {
    LayoutFamily Family;
    LayoutLevel Level;
    bool HasPicture;
};

// The result holds twice the product of the two list sizes; the picture flag varies fastest, with
// true first, then the level, then the family.
inline std::vector<Combination> AllCombinations() {
    std::vector<Combination> all;
    for (LayoutFamily f : AllLayoutFamilies)
        for (LayoutLevel level : AllLayoutLevels)
            for (bool pic : {true, false}) all.push_back({f, level, pic});
    return all;
}

// Starts from a default-constructed record, not from Sentinel(), so any field the fill leaves
// alone keeps QuestionLayout's default value.
inline QuestionLayout Filled(const Combination& c) {
    QuestionLayout l;
    FillFamilyLayout(l, c.Family, c.Level, c.HasPicture);
    return l;
}

}  // namespace LayoutTest
