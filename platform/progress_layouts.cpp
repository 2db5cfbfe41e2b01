// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/progress_layouts.h"

#include <algorithm>

namespace vexa::platform {

const std::vector<ProgressLayout>& ProgressLayouts() {
  // clang-format off
  static const std::vector<ProgressLayout> table = {
      // The in-memory interlacers: "Total Process" over the inputs, the
      // current input's strips, and a line for the file name and the phases.
      {131, "Progress", {1118, 1005}, {1011}},
      // The 3D view engines: "Total Process" over the list rows, the view
      // being generated ("VIEW %d"), and the rows of the current input.
      {147, "Progress", {1118, 1006, 1005}, {1004, 1011}},
      // The 3D view files written with every input open: "Total Process"
      // over the files and the view being generated ("VIEW %d").
      {160, "Progress", {1118, 1006}, {1004}},
      // "Processing Files!": the streaming interlacers (rows, then
      // "Saving..."), the resampling of a result and Resample File.
      {159, "Progress", {1118}, {1011}},
      // "Generating File": the pitch test written to a file.
      {156, "Generating File", {1151}, {}},
      // "Printer Status": nothing but its Cancel.
      {139, "Printer Status", {}, {}},
      // "Please Wait ...": a picture being saved ("Saving file %s.").
      {999, "Please Wait ...", {}, {1000}},
  };
  // clang-format on
  return table;
}

const ProgressLayout* FindProgressLayout(int layoutId) {
  const auto& table = ProgressLayouts();
  const auto row = std::find_if(table.begin(), table.end(), [layoutId](const ProgressLayout& r) {
    return r.layoutId == layoutId;
  });
  return row == table.end() ? nullptr : &*row;
}

bool ProgressLayoutHas(int layoutId, int controlId, ProgressControl kind) {
  const ProgressLayout* row = FindProgressLayout(layoutId);
  if (!row) return false;
  const std::vector<int>& ids = kind == ProgressControl::kBar ? row->bars : row->texts;
  return std::find(ids.begin(), ids.end(), controlId) != ids.end();
}

}  // namespace vexa::platform
