/*
 * Holds the one out-of-line definition the abstract font interface needs.
 */
#include "GlyphTable_KGL.h"

GlyphTable_KGL::~GlyphTable_KGL() = default;
