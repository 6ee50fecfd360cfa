#pragma once

namespace selkin {

// Asks the terminal `fd` to hand received bytes on at once. USB serial
// adapters otherwise hold them for up to 16 ms, and the boot protocol waits
// for an answer after every byte of the boot program. Devices without the
// request (pseudo-terminals) are fine as they are, so a refusal is no error.
void RequestLowLatency(int fd);

}  // namespace selkin
