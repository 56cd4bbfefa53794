#pragma once
#include <functional>

class QObject;

// An event handler that receives its sender, as the forms' OnClick/OnChange handlers do.
using TNotifyEvent = std::function<void(QObject *sender)>;
