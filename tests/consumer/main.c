/* A tiny engine that links the installed library the ordinary way (no dlopen, no
 * LoadLibrary): it makes an object, places it and reads its position back. Built by
 * scripts/test both through find_package(Ovoid) and through pkg-config. */
#include <stdio.h>

#include "ovoid/ovoid.h"

int main(void) {
  NewCollObjNUV(1, 0);
  AddObjShapeNUV(1, 1);
  /* Mode 1 places the object without sweeping it. */
  UpdateObjNUV(1, OvoidFloatBits(1.5f), OvoidFloatBits(-2.0f), OvoidFloatBits(0.25f), 1);
  printf("object 1 at %g %g %g\n", OvoidBitsFloat(PeekObjXNUV(1)),
         OvoidBitsFloat(PeekObjYNUV(1)), OvoidBitsFloat(PeekObjZNUV(1)));
  StopCollisionNUV();
  return 0;
}
