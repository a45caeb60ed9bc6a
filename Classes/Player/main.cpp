// The vorel-player executable: the process entry of the platform layer.
#include "Classes/VorelMain.h"

int main(int argc, char** argv)
{
    return PlatformMain(argc, argv);
}
