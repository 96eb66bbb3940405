// The picture a page shows when its browser cannot show it any more: a plain page that says so.
#pragma once

#include "platform/browser/picture_store.h"

namespace platform::browser {

// A width x height picture (at least 1 x 1) with the error text drawn in its top left part.
Picture ErrorPicture(int width, int height);

}  // namespace platform::browser
