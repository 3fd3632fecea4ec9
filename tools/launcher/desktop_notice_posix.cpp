// The freedesktop notification interface over the session bus, through Qt
// D-Bus, which the window's Qt brings along anyway: no new dependency, and
// without a bus or a service the call fails at once and nothing else
// changes.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "desktop_notice.h"

namespace {

constexpr int kAnswerTimeoutMs = 3000;
constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kConnectionName[] = "korvalin-launch";

// A notification's body may be read as markup: paths with "<" or "&" in
// them must show as written.
QString PlainBody(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

}  // namespace

bool ShowDesktopNotice(const Notice& notice, bool urgent) {
  // Qt D-Bus wants an application object; the launcher has none of its own.
  static int argc = 1;
  static char name[] = "korvalin-launch";
  static char* argv[] = {name, nullptr};
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) app = new QCoreApplication(argc, argv);

  bool shown = false;
  {
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName);
    if (bus.isConnected()) {
      QDBusMessage call =
          QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
      QVariantMap hints;
      // Which program it is about, so that the desktop shows its name and icon.
      hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("korvalin"));
      hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(urgent ? 2 : 1));
      call << QStringLiteral("Korvalin") << 0u << QStringLiteral("korvalin")
           << QString::fromStdString(notice.summary) << PlainBody(notice.body) << QStringList()
           << hints << -1;
      const QDBusMessage answer = bus.call(call, QDBus::Block, kAnswerTimeoutMs);
      shown = answer.type() == QDBusMessage::ReplyMessage;
    }
  }
  QDBusConnection::disconnectFromBus(kConnectionName);
  return shown;
}
