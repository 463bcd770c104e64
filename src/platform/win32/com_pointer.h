// Owns a reference to a COM object.
#pragma once

#include <wrl/client.h>

template <class Interface>
using comPointer_t = Microsoft::WRL::ComPtr<Interface>;
