// The floor of the whole-program bench: the smallest Qt 6 window of the
// status window's size, two labels and a one-second timer that does
// nothing.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("floor");
  window.setFixedSize(104, 39);
  QLabel upper(&window);
  QLabel lower(&window);
  upper.move(8, 8);
  lower.move(8, 24);
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [] {});
  timer.start(1000);
  window.show();
  return app.exec();
}
