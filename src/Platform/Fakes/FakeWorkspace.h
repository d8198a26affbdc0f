/*
 * Keeps the path of each reveal request in call order, repeats included.
 */
#pragma once

#include "Platform/Workspace.h"

#include <QStringList>

// Records what was revealed.
class FakeWorkspace final : public Workspace {
public:
    void revealFile(const QString& path) override { revealed.append(path); }

    QStringList revealed;
};
