// Precompiled for the widget library: the classes nearly every screen uses, not whole modules.
#include "pch_core.h"

#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
