#pragma once

#include <QByteArrayView>

// A field of /proc/self/status in bytes, -1 when it is not there.
qint64 campoDoStatus(QByteArrayView nome);

// Starts counting the peak from what is resident now (VmHWM becomes VmRSS), and returns that.
qint64 zerarPico();

// AddressSanitizer keeps freed blocks resident in its quarantine (256 MiB by
// default): blocks a test freed are still counted in the peak.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr qint64 quarentenaAsan = 256 * 1024 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr qint64 quarentenaAsan = 256 * 1024 * 1024;
#else
inline constexpr qint64 quarentenaAsan = 0;
#endif
#else
inline constexpr qint64 quarentenaAsan = 0;
#endif
