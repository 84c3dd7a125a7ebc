"""Decorations of the play scene's world: the sky's drifting clouds and the burst of sparks
that greets the player when the scene opens (and then removes itself). make_play.py puts
objects() among the scene's objects."""
from scene import node, comp

BALL_POS = (0.0, -0.182, -6.52)


def sky():
    # Far behind the drum, in the band of sky the camera sees above the road's crest.
    clouds = node("Clouds", [comp("MeshRenderer", mesh="Quad", material="materials/sky_clouds.json"),
                             comp("scroll", ScrollSpeed=0.01)],
                  position=(0, -2.0, -70), rotation=(0, 180, 0), scale=(170, 7, 1))
    return node("Sky", [comp("GradientSkybox_Ctrl")], [clouds])


def welcome_burst():
    return node("WelcomeBurst", [
        comp("ParticleEffect", count=26, bursts=2, interval=0.3, speed=[2.0, 4.0], lifetime=[0.6, 1.2],
             size=[0.06, 0.14], endSize=0.3, startColor=[1, 0.7, 0.1, 1], endColor=[1, 0.85, 0.3, 0],
             direction=[0, 1, 0], spread=50, gravity=[0, -3, 0], drag=0.8),
        comp("DestroyParticles"),
    ], position=BALL_POS)


def objects():
    return [sky(), welcome_burst()]
