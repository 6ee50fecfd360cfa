#pragma once

namespace selkin {

// The version of this build, such as "1.07".
const char* SelkinVersion();

}  // namespace selkin
