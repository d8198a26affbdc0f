#pragma once

#include "Platform/CancellationToken.h"

#include <stdexcept>

// The error of work whose task was cancelled.
class CancellationError : public std::runtime_error {
public:
    CancellationError()
        : std::runtime_error("cancelled")
    {
    }

    static void checkCancellation(const CancellationToken& token)
    {
        if (token.isCancelled()) {
            throw CancellationError();
        }
    }
};
