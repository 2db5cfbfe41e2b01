// SPDX-License-Identifier: GPL-3.0-or-later
// Process, Save and Print of the main window: runs the job on the list and
// keeps its result until the list changes.
#pragma once

#include "app/main_window/session.h"

class QWidget;

namespace vexa::app {

class JobController {
 public:
  /// `root` is the loaded main window layout; it must outlive the controller.
  JobController(Session& session, QWidget* root);

  /// The Process command on the list with `selectedRow` selected; Save and
  /// Print follow what the job allowed.
  void Process(int selectedRow);
  /// Saves the result picture under a name the person chooses.
  void SaveResult();
  /// Prints the result at its physical size; with no result, Print File.
  void Print();

 private:
  void ShowResultButtons();

  Session& session_;
  QWidget* root_;
};

}  // namespace vexa::app
