#pragma once
// What the workspace needs from the control binder of the effects page: the control bound to a
// parameter, and a way to show a value on it. UI thread only.

namespace k9 {

class IParamBinder {
  public:
    virtual ~IParamBinder() = default;
    // The control id of the last binding made for the parameter; 0 when it has none.
    virtual int ControlOfParam(int paramId) const = 0;
    // Writes a raw value coming from the workspace into the control and its partner.
    virtual void UpdateControl(int controlId, int raw) = 0;
};

}  // namespace k9
