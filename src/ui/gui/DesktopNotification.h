#pragma once

#include <QString>

// A desktop notification through the freedesktop notification service on the session bus
// (org.freedesktop.Notifications). The call does not wait for an answer. False, and nothing
// shown, when there is no session bus or no notification service on it.
bool NotifyDesktop(const QString &title, const QString &body, const QString &iconFile = QString());
