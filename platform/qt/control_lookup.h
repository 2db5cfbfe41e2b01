// SPDX-License-Identifier: GPL-3.0-or-later
// Controls of a loaded layout are addressed by numeric id: a layout names each
// control "c<id>", so a translated layout may rearrange controls freely while
// the code keeps asking for the same ids.
#pragma once

#include <QAbstractButton>
#include <QPushButton>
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

/// The concrete widget that stands in for a missing control of type T.
template <class T>
struct StandInFor {
  using type = T;
};
template <>
struct StandInFor<QAbstractButton> {
  using type = QPushButton;
};

/// As FindControl, but never null. A layout that lacks a control the code
/// relies on is a programming or packaging fault that the layout tests catch;
/// should one reach a person anyway, it is reported (once per window and
/// control, naming the layout and the id) and a hidden control of the asked
/// type, parented to `root`, takes its place, so the work goes on.
template <class T>
T* RequireControl(QWidget* root, int id) {
  if (T* control = FindControl<T>(root, id)) return control;
  const int layoutId = root ? root->property(kLayoutIdProperty).toInt() : 0;
  qCritical("Layout %d has no control c%d of type %s; a hidden stand-in takes its place", layoutId,
            id, T::staticMetaObject.className());
  auto* standIn = new typename StandInFor<T>::type(root);
  // Named like the control it replaces, so the next request finds it and
  // the report is not repeated.
  standIn->setObjectName(ControlName(id));
  standIn->hide();
  return standIn;
}

}  // namespace vexa::platform
