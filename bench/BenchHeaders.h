#pragma once
// The library headers nearly every benchmark includes. Each benchmark is a
// program of one file, so they are compiled once for all of them (one
// precompiled header per set of Qt modules) instead of once per benchmark.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifdef QT_WIDGETS_LIB
#include <QApplication>
#include <QWidget>
#endif
