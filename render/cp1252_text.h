#pragma once
// Texts from files that name no encoding: the one decoding of platform/text_encoding.h.
#include "platform/text_encoding.h"
