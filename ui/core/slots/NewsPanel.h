#pragma once
// How the main view and the balance pane ask the news panel (a window of a library above them)
// for the newest page of the current stock's news: they post it this message, from any thread;
// wParam 1 empties its list first.
#include "platform/window/TypedMessage.h"

namespace ovui {

inline constexpr ovp::UINT UM_NEWS_REQUEST = 11020;
using UmNewsRequest = ovp::ValueMessage<UM_NEWS_REQUEST>;

}  // namespace ovui
