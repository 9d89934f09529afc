// Building forms in code: the one way a form's screen makes its controls, in place of a form file.
#pragma once

#include <string>

#include "platform/Controls.h"

namespace krv {

// A new control of class T owned by `owner`, named, and placed on `parent` (none leaves it
// unplaced).
template <class T>
T* CreateControl(TComponent* owner, TWinControl* parent, const std::string& name) {
    T* control = new T(owner);
    control->SetName(name);
    control->SetParent(parent);
    return control;
}

// The same, with its bounds.
template <class T>
T* CreateControl(TComponent* owner, TWinControl* parent, const std::string& name, int left, int top, int width,
                 int height) {
    T* control = CreateControl<T>(owner, parent, name);
    control->SetBounds(left, top, width, height);
    return control;
}

}  // namespace krv
