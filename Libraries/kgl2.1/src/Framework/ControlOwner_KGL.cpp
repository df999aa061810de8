#include "Framework/ControlOwner_KGL.h"

ControlOwner_KGL::~ControlOwner_KGL() = default;
