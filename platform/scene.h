#pragma once
// Everything a behaviour needs of the scene: objects, transforms, components, routines, the world.

#include "platform/behaviour.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/ref.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/template.h"
#include "platform/transform.h"
#include "platform/world.h"
