/*
 * Sends one Notify call over the session bus after checking that a notification service is there
 * to take it.
 */
#include "ui/gui/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QVariantMap>

bool NotifyDesktop(const QString &title, const QString &body, const QString &iconFile) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  const QString service = QStringLiteral("org.freedesktop.Notifications");
  QDBusConnectionInterface *names = bus.interface();
  // Asks whether the name has an owner at this moment; a service that is installed but not running
  // counts as absent.
  if (!names || !names->isServiceRegistered(service).value()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      service, QStringLiteral("/org/freedesktop/Notifications"), service, QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("app.velmora.Velmora"));
  // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
  // server's default).
  call << QStringLiteral("Velmora") << quint32(0)
       << (QFileInfo(iconFile).isFile() ? QFileInfo(iconFile).absoluteFilePath() : QString())
       << title << body << QStringList() << hints << qint32(-1);
  // True means the message was queued for sending, not that a notification appeared.
  return bus.send(call);
}
