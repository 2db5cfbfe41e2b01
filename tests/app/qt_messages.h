// SPDX-License-Identifier: GPL-3.0-or-later
// Catching what the program reports through Qt's message handler, so a test
// can check that a fault was reported (and that nothing else was).
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vexa::app::test_messages {

/// While alive, collects every critical and fatal message (the program's
/// reports of faults) instead of printing it; the rest passes through.
class CapturedMessages {
 public:
  CapturedMessages() {
    current_ = this;
    previous_ = qInstallMessageHandler(&Handle);
  }
  ~CapturedMessages() {
    qInstallMessageHandler(previous_);
    current_ = nullptr;
  }
  CapturedMessages(const CapturedMessages&) = delete;
  CapturedMessages& operator=(const CapturedMessages&) = delete;

  /// The collected messages, oldest first.
  const QStringList& messages() const { return messages_; }
  /// How many collected messages contain `part`.
  int Count(const QString& part) const {
    int n = 0;
    for (const QString& m : messages_) n += m.contains(part) ? 1 : 0;
    return n;
  }

 private:
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (current_ && (type == QtCriticalMsg || type == QtFatalMsg)) {
      current_->messages_ << text;
      return;
    }
    if (current_ && current_->previous_) current_->previous_(type, context, text);
  }

  static inline CapturedMessages* current_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  QStringList messages_;
};

}  // namespace vexa::app::test_messages
