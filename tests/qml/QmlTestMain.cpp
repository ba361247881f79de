// The QML test runner: one tst_*.qml per run (-input), see CMakeLists.txt.
#include "QmlTestSetup.h"

#include <QtQuickTest>

QUICK_TEST_MAIN_WITH_SETUP(vessin_qml, QmlTestSetup)
