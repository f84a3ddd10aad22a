// Includes a portable build must never see, for the check that keeps them out of game/ and kits/.
#pragma once

#include <X11/Xlib.h>
#include <spawn.h>
#include "tinyfiledialogs.h"
// #include <sys/wait.h> in a comment is only text.
#include <string>
