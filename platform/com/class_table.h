// The classes CoCreateInstance makes, told to com by the floor above the layers that implement
// them: com names none of them. platform/classes/class_table.cpp defines ComClassTable() with the
// shell link and the web browser object.
//
// The table is bound when the program is linked (every program that calls CoCreateInstance links
// the definition), so it is complete before any code runs: nothing registers at run time, no
// static initialisation order matters, and no self-registering object file of the static library
// can be left out of a link that never names it.
#pragma once

#include <span>

#include "platform/com/unknown.h"

// Whether a class's objects need their thread inside CoInitialize (their events come through the
// thread's apartment); CoCreateInstance answers CO_E_NOTINITIALIZED on any other thread.
enum class ComApartment { NotNeeded, Needed };

struct ComClass {
  CLSID classId;
  HRESULT (*create)(REFIID iid, void** object);
  ComApartment apartment;
};

std::span<const ComClass> ComClassTable();
