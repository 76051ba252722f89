/*
 * Keeps one folder path for the whole program; a mutex guards it, and readers get their own copy.
 */
#include "kits/tracker/ChosenFolder.h"

#include <mutex>

namespace
{

std::mutex gLock;
std::string gFolder;

} // namespace

void remember_chosen_folder(const std::string& path)
{
    std::lock_guard<std::mutex> guard(gLock);
    gFolder = path;
}

std::string last_chosen_folder()
{
    std::lock_guard<std::mutex> guard(gLock);
    return gFolder;
}
