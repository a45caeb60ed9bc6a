#include "Runtime/Animator/AnimatorManager.h"

#include "Runtime/Animator/Animator.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"

#include <cmath>

namespace
{
AnimatorManager* s_Manager = nullptr;

void FixedPrePassHook()
{
    if (s_Manager)
        s_Manager->FixedUpdatePrePass();
}
void FixedPostPassHook()
{
    if (s_Manager)
        s_Manager->FixedUpdatePostPass();
}
void UpdatePrePassHook()
{
    if (s_Manager)
        s_Manager->UpdatePrePass();
}
void UpdatePostPassHook()
{
    if (s_Manager)
        s_Manager->UpdatePostPass();
}

void RemoveAt(std::vector<Animator*>& list, int index, void (Animator::*set)(int))
{
    Animator* last = list.back();
    list[size_t(index)] = last;
    (last->*set)(index);
    list.pop_back();
}

// The pass's list is handed over as a copy: the pass works on it while scripts it calls may change
// the manager's lists.
void RunPass(const std::vector<Animator*>& list, float deltaTime, bool prePass, bool postPass, float unscaled)
{
    std::vector<Animator*> snapshot(list);
    Animator::UpdateAnimators(snapshot.data(), int(snapshot.size()), deltaTime, prePass, postPass, unscaled);
}
} // namespace

bool AnimatorUpdatePassesRun(float deltaTime, float timeScale, double unscaledDeltaTime)
{
    if (deltaTime > 0.0f)
        return true;
    return std::fabs(timeScale) < 1e-6f && unscaledDeltaTime > 0.0;
}

AnimatorManager::AnimatorManager() = default;
AnimatorManager::~AnimatorManager()
{
    for (Animator* animator : m_Animators)
        animator->SetNormalListIndex(-1);
    for (Animator* animator : m_FixedAnimators)
        animator->SetFixedListIndex(-1);
}

void AnimatorManager::AddAnimator(Animator& animator)
{
    if (!animator.GetEnabled())
        return;
    GameObject* gameObject = animator.GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActiveInHierarchy() || !animator.HasController())
        return;
    if (animator.GetUpdateMode() == Animator::kUpdateAnimatePhysics)
    {
        animator.SetFixedListIndex(int(m_FixedAnimators.size()));
        m_FixedAnimators.push_back(&animator);
    }
    else
    {
        animator.SetNormalListIndex(int(m_Animators.size()));
        m_Animators.push_back(&animator);
    }
}

void AnimatorManager::RemoveAnimator(Animator& animator)
{
    const int normal = animator.GetNormalListIndex();
    if (normal != -1 && size_t(normal) < m_Animators.size() && m_Animators[size_t(normal)] == &animator)
    {
        RemoveAt(m_Animators, normal, &Animator::SetNormalListIndex);
        animator.SetNormalListIndex(-1);
    }
    const int fixed = animator.GetFixedListIndex();
    if (fixed != -1 && size_t(fixed) < m_FixedAnimators.size() && m_FixedAnimators[size_t(fixed)] == &animator)
    {
        RemoveAt(m_FixedAnimators, fixed, &Animator::SetFixedListIndex);
        animator.SetFixedListIndex(-1);
    }
}

void AnimatorManager::RunFixedPass(bool prePass, float fixedDeltaTime)
{
    if (m_FixedAnimators.empty() || fixedDeltaTime == 0.0f)
        return;
    RunPass(m_FixedAnimators, fixedDeltaTime, prePass, !prePass, 0.0f);
}

void AnimatorManager::RunUpdatePass(bool prePass, float deltaTime, float timeScale, double unscaledDeltaTime)
{
    if (m_Animators.empty() || !AnimatorUpdatePassesRun(deltaTime, timeScale, unscaledDeltaTime))
        return;
    RunPass(m_Animators, deltaTime, prePass, !prePass, float(unscaledDeltaTime));
}

void AnimatorManager::FixedUpdatePrePass()
{
    if (TimeManager* time = GetTimeManagerPtr())
        RunFixedPass(true, time->GetFixedDeltaTime());
}

void AnimatorManager::FixedUpdatePostPass()
{
    if (TimeManager* time = GetTimeManagerPtr())
        RunFixedPass(false, time->GetFixedDeltaTime());
}

void AnimatorManager::UpdatePrePass()
{
    if (TimeManager* time = GetTimeManagerPtr())
        RunUpdatePass(true, time->GetDeltaTime(), time->GetTimeScale(), time->GetUnscaledDeltaTime());
}

void AnimatorManager::UpdatePostPass()
{
    if (TimeManager* time = GetTimeManagerPtr())
        RunUpdatePass(false, time->GetDeltaTime(), time->GetTimeScale(), time->GetUnscaledDeltaTime());
}

void CreateAnimatorManager()
{
    if (!s_Manager)
        s_Manager = new AnimatorManager();
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    // The manager's slots 0-3 in the loop's order: the fixed pre pass before the legacy animation
    // and physics of a fixed step, the fixed post pass after them, the update passes around the
    // frame's legacy animation.
    callbacks.AnimatorFixedUpdate = &FixedPrePassHook;
    callbacks.AnimatorFixedUpdateLate = &FixedPostPassHook;
    callbacks.AnimatorUpdate = &UpdatePrePassHook;
    callbacks.AnimatorUpdateLate = &UpdatePostPassHook;
}

void DestroyAnimatorManager()
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    if (callbacks.AnimatorFixedUpdate == &FixedPrePassHook)
        callbacks.AnimatorFixedUpdate = nullptr;
    if (callbacks.AnimatorFixedUpdateLate == &FixedPostPassHook)
        callbacks.AnimatorFixedUpdateLate = nullptr;
    if (callbacks.AnimatorUpdate == &UpdatePrePassHook)
        callbacks.AnimatorUpdate = nullptr;
    if (callbacks.AnimatorUpdateLate == &UpdatePostPassHook)
        callbacks.AnimatorUpdateLate = nullptr;
    delete s_Manager;
    s_Manager = nullptr;
}

AnimatorManager* GetAnimatorManager() { return s_Manager; }
