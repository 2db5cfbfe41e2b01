// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog layouts by numeric id, taken from the active resource set: the
// language module's layouts when one is registered, else the built-in ones.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "platform/qt/control_lookup.h"

namespace vexa::app {

/// The resource path of a built-in layout (":/layouts/<id>.ui").
QString BuiltInLayoutPath(int layoutId);

/// The resource path a language module's layout has (":/lang/layouts/<id>.ui").
QString ModuleLayoutPath(int layoutId);

/// The layout that LoadLayout would read: the language module's when it has
/// one with this id, else the built-in one; empty when neither exists.
QString ActiveLayoutPath(int layoutId);

/// Builds the widgets of layout `layoutId` with QUiLoader under `parent` (may be
/// null). The caller owns the result; when `parent` is given the result must die
/// before it. The top widget carries the id in its kLayoutIdProperty. Returns
/// null, and a reason in `error` when given, when no such layout exists or it
/// cannot be parsed. Needs a QApplication.
std::unique_ptr<QWidget> LoadLayout(int layoutId, QWidget* parent, QString* error);

/// The control "c<id>" of type T in a loaded layout. A missing control ends
/// the program (qFatal naming the layout and the id); the test of the shipped
/// layouts keeps that from happening to a released program.
template <class T>
T* Control(QWidget* root, int id) {
  return platform::RequireControl<T>(root, id);
}

/// Catalogue text `id` of the active resource module, as a QString (UTF-8).
QString Text(int id);

}  // namespace vexa::app
