#pragma once

#include "drawing/fonts.h"
#include "drawing/usage_picture.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovanic {

// Every control of the main window as one row of a constant table; the window
// builds itself from it, and names its controls by their place in it.
// Positions and sizes are in twips from the top-left corner of the client area.

inline constexpr int kTwipsPerPixel = 15;
constexpr int twipsToPixels(int twips) {
    return twips / kTwipsPerPixel;
}

// The canvas every control lies on; the window opens with all of it showing.
inline constexpr int kCanvasWidthTwips = 16215;
inline constexpr int kCanvasHeightTwips = 8775;

inline constexpr const char *kWindowName = "Tovanic";
inline constexpr const char *kWindowCaption = "Tovanic";
inline constexpr const char *kMessageTitle = "Marlowin2.0";
inline constexpr const char *kOkCaption = "确定";

enum class ControlKind { Field, Button, Label, Picture, ScrollBar };
enum class ControlColour { None, Blue, DarkRed };

struct TwipsRect {
    int left;
    int top;
    int width;
    int height;
};

struct ControlDescriptor {
    const char *name; // designer name, the widget's objectName
    ControlKind kind;
    TwipsRect rect;
    const char *caption;  // UTF-8; empty for fields, the picture and the scroll bar
    ControlColour colour; // text colour of a label; None: the system's
    ControlFont font;
    const char *accessible; // the spoken name of a control without a caption; nullptr: the caption
};

namespace controls_detail {
using K = ControlKind;
using C = ControlColour;
using F = ControlFont;

// Creation order is stacking order: VScroll1 comes after Label1 so that it lies over it.
// Each row: name, kind, {left, top, width, height}, caption, colour, font, spoken name.
// clang-format off
inline constexpr std::array<ControlDescriptor, 70> kControls = {{
    // The input row.
    {"Label1", K::Label, {960, 240, 1575, 615}, "请输入待发薪金（元）", C::Blue, F::Song1425, nullptr},
    {"Text1", K::Field, {2760, 240, 1575, 495}, "", C::None, F::Song12, "请输入待发薪金（元）"},
    {"Label29", K::Label, {4800, 240, 1815, 615}, "请输入剩余月份数（1-12）", C::Blue, F::Song1425, nullptr},
    {"Text31", K::Field, {6720, 240, 1455, 495}, "", C::None, F::Song12, "请输入剩余月份数（1-12）"},
    {"Label34", K::Label, {9240, 240, 2295, 735}, "请输入已发一次性奖金总和（元）", C::Blue, F::Song1425, nullptr},
    {"Text32", K::Field, {11640, 240, 1575, 495}, "", C::None, F::Song12, "请输入已发一次性奖金总和（元）"},
    {"Label32", K::Label, {13680, 360, 975, 255}, "已扣税", C::DarkRed, F::Song1425, nullptr},
    {"Text30", K::Field, {14640, 240, 1575, 495}, "", C::None, F::Song12, "已扣税"},
    {"VScroll1", K::ScrollBar, {1440, 480, 30, 30}, "", C::None, F::Song12, "滚动条"},

    // The buttons.
    {"Command1", K::Button, {9360, 1320, 1455, 495}, "年 税 计 算", C::None, F::Song12, nullptr},
    {"Command6", K::Button, {12120, 1320, 1455, 495}, "月 税 计 算", C::None, F::Song12, nullptr},
    {"Command2", K::Button, {14760, 1320, 1455, 495}, "奖金税计算", C::None, F::Song12, nullptr},
    {"Command3", K::Button, {10800, 2400, 1335, 495}, "清  零", C::None, F::Song12, nullptr},
    {"Command4", K::Button, {13440, 2400, 1215, 495}, "退  出", C::None, F::Song12, nullptr},

    // The month grid: per month its label, wage field, tax label and tax field.
    {"Label2", K::Label, {240, 1440, 855, 375}, "一月份", C::None, F::Song1425, nullptr},
    {"Text2", K::Field, {1200, 1320, 1455, 495}, "", C::None, F::Song12, "一月份"},
    {"Label14", K::Label, {480, 2280, 375, 375}, "税", C::DarkRed, F::Song1425, nullptr},
    {"Text14", K::Field, {1200, 2160, 1455, 495}, "", C::None, F::Song12, "一月份 税"},
    {"Label3", K::Label, {2880, 1440, 855, 375}, "二月份", C::None, F::Song1425, nullptr},
    {"Text3", K::Field, {3840, 1320, 1455, 495}, "", C::None, F::Song12, "二月份"},
    {"Label15", K::Label, {3120, 2280, 375, 375}, "税", C::DarkRed, F::Song1425, nullptr},
    {"Text15", K::Field, {3840, 2160, 1455, 495}, "", C::None, F::Song12, "二月份 税"},
    {"Label4", K::Label, {5640, 1440, 855, 375}, "三月份", C::None, F::Song1425, nullptr},
    {"Text4", K::Field, {6720, 1320, 1455, 495}, "", C::None, F::Song12, "三月份"},
    {"Label16", K::Label, {5880, 2280, 375, 375}, "税", C::DarkRed, F::Song1425, nullptr},
    {"Text16", K::Field, {6720, 2160, 1455, 495}, "", C::None, F::Song12, "三月份 税"},
    {"Label5", K::Label, {240, 3120, 855, 375}, "四月份", C::None, F::Song1425, nullptr},
    {"Text5", K::Field, {1200, 3000, 1455, 495}, "", C::None, F::Song12, "四月份"},
    {"Label17", K::Label, {480, 3960, 375, 375}, "税", C::DarkRed, F::Song1425, nullptr},
    {"Text17", K::Field, {1200, 3840, 1455, 495}, "", C::None, F::Song12, "四月份 税"},
    {"Label6", K::Label, {2880, 3120, 855, 255}, "五月份", C::None, F::Song1425, nullptr},
    {"Text6", K::Field, {3840, 3000, 1455, 495}, "", C::None, F::Song12, "五月份"},
    {"Label18", K::Label, {3120, 3960, 375, 375}, "税", C::DarkRed, F::Song1425, nullptr},
    {"Text18", K::Field, {3840, 3840, 1455, 495}, "", C::None, F::Song12, "五月份 税"},
    {"Label7", K::Label, {5640, 3120, 855, 375}, "六月份", C::None, F::Song1425, nullptr},
    {"Text7", K::Field, {6720, 3000, 1455, 495}, "", C::None, F::Song12, "六月份"},
    {"Label19", K::Label, {5880, 3960, 375, 375}, "税", C::DarkRed, F::Song1425, nullptr},
    {"Text19", K::Field, {6720, 3840, 1455, 495}, "", C::None, F::Song12, "六月份 税"},
    {"Label8", K::Label, {240, 4800, 855, 375}, "七月份", C::None, F::Song1425, nullptr},
    {"Text8", K::Field, {1200, 4680, 1455, 495}, "", C::None, F::Song12, "七月份"},
    {"Label20", K::Label, {480, 5640, 375, 375}, "税", C::DarkRed, F::Song1425, nullptr},
    {"Text20", K::Field, {1200, 5520, 1455, 495}, "", C::None, F::Song12, "七月份 税"},
    {"Label9", K::Label, {2880, 4800, 855, 375}, "八月份", C::None, F::Song1425, nullptr},
    {"Text9", K::Field, {3840, 4680, 1455, 495}, "", C::None, F::Song12, "八月份"},
    {"Label21", K::Label, {3120, 5640, 375, 375}, "税", C::DarkRed, F::Song1425, nullptr},
    {"Text21", K::Field, {3840, 5520, 1455, 495}, "", C::None, F::Song12, "八月份 税"},
    {"Label10", K::Label, {5640, 4800, 855, 375}, "九月份", C::None, F::Song1425, nullptr},
    {"Text10", K::Field, {6720, 4680, 1455, 495}, "", C::None, F::Song12, "九月份"},
    {"Label22", K::Label, {5880, 5640, 375, 375}, "税", C::DarkRed, F::Song1425, nullptr},
    {"Text22", K::Field, {6720, 5520, 1455, 495}, "", C::None, F::Song12, "九月份 税"},
    {"Label11", K::Label, {240, 6480, 855, 375}, "十月份", C::None, F::Song1425, nullptr},
    {"Text11", K::Field, {1200, 6360, 1455, 495}, "", C::None, F::Song12, "十月份"},
    {"Label23", K::Label, {480, 7320, 375, 375}, "税", C::DarkRed, F::Song1425, nullptr},
    {"Text23", K::Field, {1200, 7200, 1455, 495}, "", C::None, F::Song12, "十月份 税"},
    {"Label12", K::Label, {2640, 6480, 1215, 375}, "十一月份", C::None, F::Song1425, nullptr},
    {"Text12", K::Field, {3840, 6360, 1455, 495}, "", C::None, F::Song12, "十一月份"},
    {"Label24", K::Label, {3120, 7320, 375, 375}, "税", C::DarkRed, F::Song1425, nullptr},
    {"Text24", K::Field, {3840, 7200, 1455, 495}, "", C::None, F::Song12, "十一月份 税"},
    {"Label13", K::Label, {5520, 6480, 1215, 375}, "十二月份", C::None, F::Song1425, nullptr},
    {"Text13", K::Field, {6720, 6360, 1455, 495}, "", C::None, F::Song12, "十二月份"},
    {"Label25", K::Label, {5880, 7320, 375, 375}, "税", C::DarkRed, F::Song1425, nullptr},
    {"Text25", K::Field, {6720, 7200, 1455, 495}, "", C::None, F::Song12, "十二月份 税"},

    // The bonus row.
    {"Label26", K::Label, {240, 8160, 855, 615}, "一次性奖金", C::None, F::Song1425, nullptr},
    {"Text26", K::Field, {1200, 8160, 1455, 495}, "", C::None, F::Song12, "一次性奖金"},
    {"Label27", K::Label, {3120, 8280, 375, 375}, "税", C::DarkRed, F::Song1425, nullptr},
    {"Text27", K::Field, {3840, 8160, 1455, 495}, "", C::None, F::Song12, "一次性奖金 税"},
    {"Label28", K::Label, {5760, 8280, 735, 375}, "总税", C::DarkRed, F::Song1425, nullptr},
    {"Text28", K::Field, {6720, 8160, 1455, 495}, "", C::None, F::Song12, "总税"},

    // The usage picture and the footer.
    {"Image1", K::Picture, {9600, 3120, 6375, 5040}, "", C::None, F::Song12, kUsageTitle},
    {"Label30", K::Label, {10560, 8520, 4935, 255}, "版本1.0  保留所有权利", C::DarkRed, F::Kai12Bold, nullptr},
}};
// clang-format on
} // namespace controls_detail

using controls_detail::kControls;

// The place of a control in kControls by its designer name. consteval: a name
// that is not in the table does not compile.
consteval std::size_t controlIndex(std::string_view name) {
    for (std::size_t i = 0; i < kControls.size(); ++i)
        if (kControls[i].name == name)
            return i;
    throw "no control of this name in the table";
}

// The number of a field ("Text12" is field 12); 0 for a control that is no field.
constexpr int fieldNumber(const ControlDescriptor &control) {
    if (control.kind != ControlKind::Field)
        return 0;
    int number = 0;
    for (const char *digit = control.name + 4; *digit; ++digit) // after "Text"
        number = number * 10 + (*digit - '0');
    return number;
}

inline constexpr std::size_t kExitButton = controlIndex("Command4");
inline constexpr std::size_t kFirstField = controlIndex("Text1");

// The controls that take the focus, in the order the tab key visits them.
inline constexpr std::array<std::size_t, 37> kFocusOrder = {
    controlIndex("Text1"),    controlIndex("Text2"),  controlIndex("Text3"),
    controlIndex("Text4"),    controlIndex("Text5"),  controlIndex("Text6"),
    controlIndex("Command1"), controlIndex("Text7"),  controlIndex("Command4"),
    controlIndex("Command6"), controlIndex("Text8"),  controlIndex("VScroll1"),
    controlIndex("Text9"),    controlIndex("Text10"), controlIndex("Text11"),
    controlIndex("Text12"),   controlIndex("Text13"), controlIndex("Text14"),
    controlIndex("Text15"),   controlIndex("Text16"), controlIndex("Text17"),
    controlIndex("Text18"),   controlIndex("Text19"), controlIndex("Text20"),
    controlIndex("Text21"),   controlIndex("Text22"), controlIndex("Text23"),
    controlIndex("Text24"),   controlIndex("Text25"), controlIndex("Text26"),
    controlIndex("Text27"),   controlIndex("Text28"), controlIndex("Text30"),
    controlIndex("Command2"), controlIndex("Text31"), controlIndex("Text32"),
    controlIndex("Command3"),
};

struct Rgb {
    int red;
    int green;
    int blue;
};

std::optional<Rgb> colourRgb(ControlColour colour);

// A field's caption, or a button's caption without its blanks.
std::string accessibleName(const ControlDescriptor &control);

} // namespace tovanic
