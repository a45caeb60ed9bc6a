#pragma once

// The one animator manager of the process: the live animators in two lists (those that animate
// physics, update mode 1, and all others) and the four player-loop passes that hand a whole list
// to Animator::UpdateAnimators: a pre and a post pass in every fixed step, and a pre and a post pass
// in the frame between the scripts' update and their late update. Each animator keeps its own
// position in both lists (-1 when absent); the manager reads and writes them. Main thread only.

#include <vector>

class Animator;

class AnimatorManager
{
public:
    AnimatorManager();
    virtual ~AnimatorManager();
    AnimatorManager(const AnimatorManager&) = delete;
    AnimatorManager& operator=(const AnimatorManager&) = delete;

    // Slots 0-3, in this order; the player loop's animator slots 3, 0, 2 and 1 call them.
    virtual void FixedUpdatePrePass();
    virtual void FixedUpdatePostPass();
    virtual void UpdatePrePass();
    virtual void UpdatePostPass();

    // The passes on the time values given (the four slots read them from the time manager): the
    // fixed passes run with a non-zero fixed delta, the update passes when
    // AnimatorUpdatePassesRun says so, with the unscaled delta for unscaled-time animators.
    void RunFixedPass(bool prePass, float fixedDeltaTime);
    void RunUpdatePass(bool prePass, float deltaTime, float timeScale, double unscaledDeltaTime);

    // Appends an enabled animator of an active game object that has a controller to the list of
    // its update mode; callers add only animators in neither list.
    void AddAnimator(Animator& animator);
    // Leaves every list the animator is in; the list's last animator takes its slot.
    void RemoveAnimator(Animator& animator);

    const std::vector<Animator*>& GetAnimators() const { return m_Animators; }
    const std::vector<Animator*>& GetFixedAnimators() const { return m_FixedAnimators; }

private:
    std::vector<Animator*> m_Animators;      // update modes 0 and 2
    std::vector<Animator*> m_FixedAnimators; // update mode 1
};

// Made by the Animator class start-up: stores the instance and fills the player loop's four
// animator slots. Destroyed by its clean-up (the slots are cleared, so a loop after it runs none).
void CreateAnimatorManager();
void DestroyAnimatorManager();
// Null before creation and after destruction.
AnimatorManager* GetAnimatorManager();

// The update passes' frame test: a positive delta, or a paused game (|time scale| below 1e-6)
// whose real time advances.
bool AnimatorUpdatePassesRun(float deltaTime, float timeScale, double unscaledDeltaTime);
