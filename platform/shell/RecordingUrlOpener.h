#pragma once
// Moved to the testing target (ovtesting, which every test links); include it from there.
#include "platform/testing/RecordingUrlOpener.h"
