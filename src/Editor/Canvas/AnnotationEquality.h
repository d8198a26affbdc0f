#pragma once

class Annotation;

// Whether putting b in place of a changes nothing the undo history cares
// about: the stored fields of the same type, pictures by identity, a
// mosaic's pixels not at all (a re-render of the same rect is no change).
bool annotationsEqualEnough(const Annotation& a, const Annotation& b);
