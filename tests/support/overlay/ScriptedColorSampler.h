#pragma once

#include "Handoffs/ColorSampling.h"

// A colour sampler the test answers for the user: the completion it was
// shown with waits in a slot, which is emptied when the sampler closes.
class ScriptedColorSampler final : public ColorSampling {
public:
    explicit ScriptedColorSampler(Completion* slot)
        : slot_(slot)
    {
    }
    ~ScriptedColorSampler() override { *slot_ = nullptr; }
    void show(Completion completion) override { *slot_ = std::move(completion); }
    void close() override { *slot_ = nullptr; }

private:
    Completion* slot_;
};
