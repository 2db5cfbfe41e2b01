// SPDX-License-Identifier: GPL-3.0-or-later
// Controls of a loaded layout are addressed by numeric id: a layout names each
// control "c<id>", so a translated layout may rearrange controls freely while
// the code keeps asking for the same ids.
#pragma once

#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace vexa::platform {

/// The dynamic property of a loaded layout's top widget that holds its layout id.
inline constexpr char kLayoutIdProperty[] = "vexaLayoutId";

/// The objectName of the control with this id: "c<id>".
inline QString ControlName(int id) {
  return QStringLiteral("c%1").arg(id);
}

/// The control "c<id>" of type T below `root`; null when there is none or it is
/// of another type.
template <class T>
T* FindControl(QWidget* root, int id) {
  return root ? root->findChild<T*>(ControlName(id)) : nullptr;
}

/// As FindControl, but a missing control ends the program with a message that
/// names the layout and the id: a layout that lacks a control the code relies
/// on is a packaging fault, not something to work around at run time.
template <class T>
T* RequireControl(QWidget* root, int id) {
  T* control = FindControl<T>(root, id);
  if (!control) {
    const int layoutId = root ? root->property(kLayoutIdProperty).toInt() : 0;
    qFatal("Layout %d has no control c%d of type %s", layoutId, id,
           T::staticMetaObject.className());
  }
  return control;
}

}  // namespace vexa::platform
