/*
 * Starts a thread that initialises fontconfig on Linux; elsewhere the thread does nothing at all.
 */
#include "app/FontWarmUp.h"

#if defined(__linux__)
#include <fontconfig/fontconfig.h>
#endif

std::thread WarmUpFonts()
{
#if defined(__linux__)
    return std::thread([] { FcInit(); });
#else
    return std::thread([] {});
#endif
}
