// SPDX-License-Identifier: GPL-3.0-or-later
// The layouts the program loads and the control ids its code asks each of them
// for. The code takes its ids from here, and the layout test checks every
// shipped layout against this table, so a layout that would make Control()
// fail at run time fails the build's tests instead.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/progress_layouts.h"

namespace vexa::app {

/// Layout ids.
inline constexpr int kProgressLayout = 131;        ///< "Total Process" and "Processing Input File"
inline constexpr int kStreamProgressLayout = 159;  ///< "Processing Files!"
inline constexpr int kMainLayout = 102;            ///< the main window
inline constexpr int kSeparatorOptionsLayout = 170;  ///< "Separator Options"
inline constexpr int kCmykColourLayout = 171;        ///< "CMYK Color Selector"
inline constexpr int kAlignmentMarkLayout = 172;     ///< "Alignment Mark Options"
inline constexpr int kAspectChoiceLayout = 173;      ///< "Files Have Different Aspect Ratios!"
inline constexpr int kEnhancementLayout = 174;       ///< "Resolution Enhancement"
inline constexpr int kCropChooserLayout = 175;       ///< "Choose how to crop the image"
inline constexpr int kAdjustFileLayout = 176;        ///< "Adjust File"
inline constexpr int kResampleFileLayout = 177;      ///< "Resample File"
inline constexpr int kProcessSetupLayout = 132;       ///< "Process Setup Dialog"
inline constexpr int kProcessCalculatorLayout = 133;  ///< "Process Calculator"
inline constexpr int kBarrierCalculatorLayout = 142;  ///< the calculator with barrier widths
inline constexpr int kPrinterStatusLayout = 139;      ///< "Printer Status"
inline constexpr int kPitchTestLayout = 152;          ///< "Pitch Test"
inline constexpr int kGeneratingFileLayout = 156;     ///< "Generating File"
inline constexpr int kPrintFileLayout = 163;          ///< "Print File"
inline constexpr int kFileTransparencyLayout = 148;  ///< "File Transparency Options"
inline constexpr int kAnimTransparencyLayout = 149;  ///< "ANIM Transparency Options"
inline constexpr int kAnimationObjectLayout = 143;    ///< "3D Animation Object"
inline constexpr int kPreviewImageLayout = 144;       ///< "Multi-Image Composition Preview"
inline constexpr int kPreviewViewLayout = 145;        ///< "Select View"
inline constexpr int kPreviewTypeLayout = 146;        ///< "Composition Preview Type"
inline constexpr int kProcessSetup3DLayout = 134;     ///< "3D Process Setup Dialog"
inline constexpr int kOptions3DLayout = 135;          ///< "3D Options"

/// Control ids shared by several layouts.
inline constexpr int kOkId = 1;
inline constexpr int kCancelId = 2;
inline constexpr int kTotalBarId = 1118;
inline constexpr int kInputBarId = 1005;
inline constexpr int kProgressTextId = 1011;

/// One layout and the controls the code requires of it.
struct RequiredControls {
  int layoutId;
  std::vector<int> controlIds;
};

/// Every dialog layout whose controls the code asks for, with those controls. A
/// layout listed here must be shipped; add a row with each new dialog. The
/// progress windows the engines open are listed in platform/progress_layouts.h.
inline const std::vector<RequiredControls>& RequiredLayoutControls() {
  // clang-format off
  static const std::vector<RequiredControls> table = {
      // The main window: list, buttons (Process is 1, Exit is 2).
      {kMainLayout,
       {1000, 1001, 1002, 1003, 1004, 1102, 1052, 1053, 1005, 1007, kOkId, 1042, 1041, 1197,
        1040, 1114, 1195, kCancelId, 1054, 1106}},
      // Options, and the barrier variant with its extra controls.
      {137, {1015, 1013, 1037, 1038, 1034, 1030, 1031, 1173, 1035, 1039, 1036, 1049, 1114, 1177,
             1176, 1175, 1009, 1010, 1041, 1042, 1178, 1179, 1186, 1294, 1298, kOkId, kCancelId}},
      {141, {1015, 1013, 1037, 1038, 1034, 1030, 1031, 1173, 1035, 1039, 1036, 1049, 1114, 1177,
             1176, 1175, 1009, 1010, 1041, 1042, 1178, 1179, 1186, 1294, 1298, kOkId, kCancelId,
             1054, 1096, 1097, 1053, 1057, 1055}},
      // File Information, "Cannot Find File!" and the About box.
      {129, {1011, 1015, 1013, 1014, 1051, 1122, 1200, 1006, kOkId}},
      {187, {1011, 1236, 1066, 1235, kCancelId}},
      {200, {1064, kOkId}},
      // Separator Options, the CMYK Color Selector and Alignment Mark Options.
      {kSeparatorOptionsLayout, {1180, 1181, 1182, 1183, 1184, 1185, 1187, kOkId, kCancelId}},
      {kCmykColourLayout, {1190, 1191, 1192, 1193, kOkId, kCancelId}},
      {kAlignmentMarkLayout, {1200, 1201, 1202, 1203, 1204, 1205, 1206, 1207, kOkId, kCancelId}},
      // The job's questions: the aspect choice and the enhancement level.
      {kAspectChoiceLayout, {1210, 1211, 1212, 1213, kCancelId}},
      {kEnhancementLayout, {1215, 1216, kOkId, kCancelId}},
      // Printing: Print File and the Pitch Test.
      {kPrintFileLayout, {1187, 1188, 1189, 1015, 1013, 1035, 1037, 1038, 1190, 1191, 1192, 1193,
                          1002, kOkId, kCancelId}},
      {kPitchTestLayout, {1137, 1141, 1138, 1139, 1140, 1142, 1146, 1109, 1148, 1150, 1174, 1156,
                          1157, 1158, 1114, 1159, kOkId, kCancelId}},
      // Process Setup, and the Process Calculator with its barrier variant.
      {kProcessSetupLayout,
       {1000, 1001, 1002, 1039, 1037, 1038, 1006, 1107, 1177, 1176, 1175, 1114, 1120, 1008, 1004,
        1005, 1101, 1009, 1010, 1050, 1025, 1023, 1021, 1178, 1179, 1295, 1042, kOkId,
        kCancelId}},
      {kProcessCalculatorLayout, {1000, 1001, 1002, 1039, 1037, 1038, 1008, 1004, 1005, kOkId}},
      {kBarrierCalculatorLayout,
       {1000, 1001, 1002, 1039, 1037, 1038, 1008, 1004, 1005, kOkId, 1059, 1007, 1057, 1100, 1063,
        1060, 1061}},
      // The crop chooser (six thumbnails, swatch, "&Choose Color"), Adjust File and
      // Resample File (From File values, Adjust-to values and edit).
      {kCropChooserLayout, {1220, 1221, 1222, 1223, 1224, 1225, 1226, 1227, kCancelId}},
      {kAdjustFileLayout, {1230, 1231, 1232, 1233, 1234, 1235, 1236, 1237, 1238, kOkId,
                           kCancelId}},
      {kResampleFileLayout, {1240, 1241, 1242, 1243, 1244, 1245, kOkId, kCancelId}},
      // The layers' transparency and depth: the list's window, and the frames'
      // window without "Allow la&yers to move anywhere" and even spacing.
      {kFileTransparencyLayout, {1000, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1020,
                                 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1030, 1031,
                                 1032, 1033, 1034, kOkId}},
      {kAnimTransparencyLayout, {1000, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1021,
                                 1022, 1023, 1024, 1025, 1027, 1028, 1030, 1031, 1032, 1033,
                                 1034, kOkId}},
      // The 3D Animation Object dialog: the frame list, its buttons, "Do&ne".
      {kAnimationObjectLayout,
       {1000, 1001, 1002, 1003, 1004, 1102, 1052, 1053, 1005, 1007, 1114, kOkId}},
      // The composition preview's questions: which 3D image (drop-down), which
      // view animation objects draw (slider and edit), which kind of picture.
      {kPreviewImageLayout, {1260, kOkId, kCancelId}},
      {kPreviewViewLayout, {1261, 1262, kOkId, kCancelId}},
      {kPreviewTypeLayout, {1263, 1264, kCancelId}},
      // The 3D Process Setup and the 3D Options.
      {kProcessSetup3DLayout,
       {1000, 1003, 1001, 1002, 1039, 1303, 1037, 1038, 1006, 1107, 1177, 1176, 1175, 1114, 1120,
        1008, 1004, 1005, 1023, 1021, 1025, 1050, 1310, 1311, 1312, 1313, 1314, 1315, 1316, 1317,
        1318, 1042, 1319, 1295, kOkId, kCancelId}},
      {kOptions3DLayout,
       {1310, 1311, 1312, 1313, 1003, 1320, 1321, 1322, 1314, 1323, kOkId, kCancelId}},
  };
  // clang-format on
  return table;
}

/// Every control id the code may ask of layout `layoutId`: its dialog row,
/// or for a progress window its bars, text lines and Cancel.
inline std::vector<int> ControlsRequiredOf(int layoutId) {
  std::vector<int> ids;
  for (const RequiredControls& row : RequiredLayoutControls()) {
    if (row.layoutId != layoutId) continue;
    ids.insert(ids.end(), row.controlIds.begin(), row.controlIds.end());
  }
  if (const platform::ProgressLayout* progress = platform::FindProgressLayout(layoutId)) {
    ids.insert(ids.end(), progress->bars.begin(), progress->bars.end());
    ids.insert(ids.end(), progress->texts.begin(), progress->texts.end());
    ids.push_back(platform::kProgressCancelId);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

}  // namespace vexa::app
