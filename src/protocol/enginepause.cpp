#include "enginepause.h"

#ifndef _WIN32
#include <sys/types.h>
#include <unistd.h>

namespace {

bool SendToEngine(long long pid, int sig)
{
    // Only a real process id: 0 or a negative one would reach a whole
    // process group.
    return pid > 0 && ::kill(pid_t(pid), sig) == 0;
}

} // namespace

bool PauseEngineProcess(long long pid)
{
    return SendToEngine(pid, kEnginePauseSignal);
}

bool ResumeEngineProcess(long long pid)
{
    return SendToEngine(pid, kEngineResumeSignal);
}

#else

bool PauseEngineProcess(long long)
{
    return false;
}

bool ResumeEngineProcess(long long)
{
    return false;
}

#endif
