#include "profile/profile_controller.h"

#include "core/api.h"
#include "profile/http_me_api.h"

ProfileController::ProfileController(QObject* parent)
    : QObject(parent), api_(std::make_shared<HttpMeApi>(Api::instance())) {}

ProfileController::~ProfileController() {
    dispose();
}

void ProfileController::ensureLoaded() {}

void ProfileController::refresh() {
    if (disposed_)
        return;
    ++generation_;
    notify();
}

void ProfileController::invalidate() {
    if (disposed_)
        return;
    Q_EMIT invalidated();
}

void ProfileController::dispose() {
    disposed_ = true;
}

void ProfileController::notify() {
    if (!disposed_)
        Q_EMIT changed();
}
