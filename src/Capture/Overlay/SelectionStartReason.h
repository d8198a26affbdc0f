#pragma once

// Why a selection view reports the start of a gesture.
enum class SelectionStartReason { newSelection, adjustment };
