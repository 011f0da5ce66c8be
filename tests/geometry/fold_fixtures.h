#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace foldfx {

// A small valid box: a base, four outer walls (stage 0), a corner gusset pair on the left/front
// corner (raise 0, settle 1), a loose lid placed in stage 1; stage_count 2.
QJsonObject boxDocument();
// The same, marked current for `module` part `page` (parser, solver, source and meta hash).
QJsonObject currentDocumentFor(const QJsonObject& module, qint64 page = 1);

// Parses JSON text (a test's literal) into a value; fails the test binary on bad text.
QJsonValue json(const char* text);

// Sets (or, with an undefined value, removes) the member at a '/'-separated path of objects and
// list indices, e.g. "panels/2/motion/raise_stage".
QJsonObject patched(QJsonObject doc, const QString& path, const QJsonValue& value);
// Applies a list of [path, value] pairs given as JSON text; the value "$remove" removes.
QJsonObject patchedAll(QJsonObject doc, const QString& patchesJson);

} // namespace foldfx
