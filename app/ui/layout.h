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

/// The layout that LoadLayout tries first: the language module's when it has
/// one with this id, else the built-in one; empty when neither exists.
QString ActiveLayoutPath(int layoutId);

/// Builds the widgets of layout `layoutId` with QUiLoader under `parent` (may be
/// null). The caller owns the result; when `parent` is given the result must die
/// before it. The top widget carries the id in its kLayoutIdProperty. A
/// language module's layout that cannot be read or built, or that lacks a
/// control the code asks it for, is reported (qCritical) and the built-in one
/// is used instead. Returns null, and a reason in `error` when given, when no
/// usable layout with this id exists. Needs a QApplication.
std::unique_ptr<QWidget> LoadLayout(int layoutId, QWidget* parent, QString* error);

/// As LoadLayout for a dialog that must open whatever happens: when there is
/// no usable layout it reports that (qCritical naming the layout and the
/// reason) and returns an empty widget carrying the id, whose controls then
/// come from RequireControl's stand-ins. Never null.
std::unique_ptr<QWidget> LoadLayoutOrStandIn(int layoutId, QWidget* parent);

/// The control "c<id>" of type T in a loaded layout. A missing control is
/// reported and replaced by a hidden stand-in (platform::RequireControl); the
/// test of the shipped layouts keeps that from happening to a released program.
template <class T>
T* Control(QWidget* root, int id) {
  return platform::RequireControl<T>(root, id);
}

/// Catalogue text `id` of the active resource module, as a QString (UTF-8).
QString Text(int id);

}  // namespace vexa::app
